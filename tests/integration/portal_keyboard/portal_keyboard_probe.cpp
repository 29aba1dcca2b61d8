// Drives the portal keyboard from lines on stdin, as one run of the application would; each
// command prints one answer line on stdout ("ok", "yes"/"no" or "error <text>").
//
//   portal_keyboard_probe TOKEN_FILE
//     offers         whether the portal offers keyboard control
//     new            makes a synthesizer; the commands below use the latest one
//     paste          Control down, v clicked, Control up
//     type HEX       types the text whose UTF-8 bytes are given in hex
//     lacking HEX    how many characters of that text the synthesizer has no keys for
//     asked          how often the desktop was about to be asked for consent so far
#include <iostream>
#include <memory>
#include <string>

#include "platform/linux/portal_remote_desktop_keyboard.h"

namespace {

using sonorix::platform::Key;
using sonorix::platform::KeyboardSynthesizer;

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string answer(const std::expected<void, std::string>& result) {
  return result ? "ok" : "error " + result.error();
}

std::expected<void, std::string> paste(KeyboardSynthesizer& keyboard) {
  if (auto pressed = keyboard.press(Key::control()); !pressed) return pressed;
  if (auto clicked = keyboard.click(Key::producing(U'v')); !clicked) return clicked;
  return keyboard.release(Key::control());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: portal_keyboard_probe TOKEN_FILE\n";
    return 2;
  }
  const std::filesystem::path token_file = argv[1];
  std::unique_ptr<KeyboardSynthesizer> keyboard;
  int asked = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string command = line.substr(0, line.find(' '));
    const std::string argument =
        line.size() > command.size() ? line.substr(command.size() + 1) : "";
    if (command == "offers") {
      std::cout << (sonorix::platform::portal::offers_remote_desktop() ? "yes" : "no");
    } else if (command == "asked") {
      std::cout << asked;
    } else if (command == "new") {
      auto made = sonorix::platform::portal::make_portal_remote_desktop_keyboard(
          token_file, [&asked] { ++asked; });
      if (made) keyboard = std::move(*made);
      std::cout << (made ? "ok" : "error " + made.error());
    } else if (!keyboard) {
      std::cout << "error no synthesizer yet";
    } else if (command == "paste") {
      std::cout << answer(paste(*keyboard));
    } else if (command == "type") {
      std::cout << answer(keyboard->type_text(from_hex(argument)));
    } else if (command == "lacking") {
      std::cout << keyboard->characters_without_keys(from_hex(argument));
    } else {
      std::cout << "error unknown command " << command;
    }
    std::cout << std::endl;
  }
  return 0;
}
