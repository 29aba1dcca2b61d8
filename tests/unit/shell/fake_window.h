/*
 * Stands in for a native window and writes down each call as text, arguments included, so tests
 * can compare what was asked and in what order.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/native_window.h"

namespace sonorix::shell::testing {

class FakeWindow : public platform::NativeWindow {
 public:
  void show_without_focus() override { calls.push_back("show_without_focus"); }
  void hide() override { calls.push_back("hide"); }
  void set_topmost(bool topmost) override {
    calls.push_back(topmost ? "set_topmost true" : "set_topmost false");
  }
  void activate() override { calls.push_back("activate"); }
  bool place_anew() override {
    calls.push_back("place_anew");
    return false;
  }
  void set_role(platform::WindowRole role) override {
    calls.push_back(role == platform::WindowRole::Overlay ? "role overlay" : "role ordinary");
  }
  // Grows with each call and is never cleared here, so earlier calls stay in front of later ones.
  std::vector<std::string> calls;
};

}  // namespace sonorix::shell::testing
