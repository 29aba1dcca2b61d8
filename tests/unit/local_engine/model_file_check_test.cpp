/*
 * Checks check_model_file from both sides: broken or foreign files must be refused with a readable
 * sentence, and intact models must be described correctly. Most bad files start as a copy of the
 * small english-script.bin model, which is then cut short or changed in one place, so that a
 * single defect explains the refusal. Each is written to the test temp folder and handed over as a
 * path. The accepted models are read straight from the models folder.
 */
#include "local_engine/model_file_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using sonorix::local_engine::check_model_file;
using testing::HasSubstr;

namespace fs = std::filesystem;

const fs::path kModels = SONORIX_TEST_MODELS_DIR;

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The empty braces are the end-of-stream iterator. A file that cannot be opened yields an empty
  // string, not an error.
  return {std::istreambuf_iterator<char>(in), {}};
}

void put_int32(std::string& bytes, std::size_t offset, std::int32_t value) {
  // Overwrites four bytes in the machine's own byte order and keeps the length. The caller has to
  // make sure that offset + 4 lies within the string, as nothing checks it.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

void append_int32(std::string& bytes, std::int32_t value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A voice-activity model as whisper.cpp's VAD loader reads it: the magic, the model type's
// length and letters, its version, window and context, the encoder's layers and the LSTM's
// sizes, then the weights (here a few zero bytes: its header is what reaches a speech loader).
std::string vad_model() {
  std::string bytes;
  append_int32(bytes, 0x67676d6c);
  const std::string type = "silero-16k";
  append_int32(bytes, static_cast<std::int32_t>(type.size()));
  bytes += type;
  for (std::int32_t value : {5, 1, 2, 512, 64, 4}) append_int32(bytes, value);
  // Four rounds, to match the layer count of 4 written last on the line before the loop. The first
  // layer takes 129 inputs and the others 128, so the two numbers have to change together.
  for (int layer = 0; layer < 4; ++layer) {
    for (std::int32_t value : {layer == 0 ? 129 : 128, 128, 3}) append_int32(bytes, value);
  }
  for (std::int32_t value : {128, 128, 128, 1}) append_int32(bytes, value);
  bytes.append(4096, '\0');
  return bytes;
}

std::string random_bytes(std::size_t count) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 generator(7);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

fs::path write_file(const std::string& name, const std::string& bytes) {
  const fs::path file = fs::path(testing::TempDir()) / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before its path is returned.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

constexpr std::size_t kParameter = 4;  // offset of the first hyper-parameter, after the magic

// The name is also the file's name and the test's name, so it must be unique and hold only
// letters, digits and underscores. The bytes come from a function, so that a file is built when
// its test runs and not when the cases are listed.
struct BadFile {
  std::string name;
  std::function<std::string()> bytes;
  std::string sentence;  // a part of the error
};

class ModelFileCheckRejects : public testing::TestWithParam<BadFile> {};

TEST_P(ModelFileCheckRejects, WithASentenceForTheUser) {
  const fs::path file = write_file(GetParam().name, GetParam().bytes());
  const auto facts = check_model_file(file);
  ASSERT_FALSE(facts.has_value());
  EXPECT_THAT(facts.error(), HasSubstr(GetParam().sentence));
  // The error is shown as a whole sentence, so it has to end with a full stop.
  EXPECT_TRUE(facts.error().ends_with("."));
}

// Reads the model anew on each call, so a case can change its copy without touching the others.
std::string good() { return read_all(kModels / "english-script.bin"); }

std::string with_parameter(int index, std::int32_t value) {
  std::string bytes = good();
  // The index counts four-byte parameters from the end of the magic: the file type, index 10, lies
  // at 4 + 4 * 10 = 44.
  put_int32(bytes, kParameter + 4 * index, value);
  return bytes;
}

// The cuts end in ever later parts: 20 bytes stop inside the 48-byte header (the magic and 11
// parameters), 48 right behind it, and 3,000,000 in the weights, reported as 3.0 MB in decimal
// units. Too few bytes count as incomplete, while one too many counts as damaged.
INSTANTIATE_TEST_SUITE_P(
    Files, ModelFileCheckRejects,
    testing::Values(
        BadFile{"empty", [] { return std::string(); }, "This is not a whisper model file."},
        BadFile{"random_bytes", [] { return random_bytes(200'000); },
                "This is not a whisper model file."},
        BadFile{"wrong_magic",
                [] {
                  std::string bytes = good();
                  bytes[0] = 'G';
                  return bytes;
                },
                "This is not a whisper model file."},
        // whisper.cpp stops on an assertion for a file cut this short.
        BadFile{"cut_after_200_bytes", [] { return good().substr(0, 200); }, "incomplete"},
        BadFile{"cut_in_the_header", [] { return good().substr(0, 20); }, "incomplete"},
        BadFile{"cut_in_the_vocabulary", [] { return good().substr(0, 100'000); }, "incomplete"},
        BadFile{"cut_in_the_weights", [] { return good().substr(0, 3'000'000); },
                "incomplete (3.0 MB of 4.8 MB)"},
        BadFile{"last_byte_missing",
                [] {
                  std::string bytes = good();
                  bytes.pop_back();
                  return bytes;
                },
                "incomplete"},
        BadFile{"weights_only_header", [] { return good().substr(0, 48); }, "incomplete"},
        BadFile{"a_byte_too_many", [] { return good() + '\0'; }, "damaged"},
        // whisper.cpp lets a later call throw std::out_of_range for a voice-activity model.
        BadFile{"vad_model", vad_model, "voice-activity (VAD) model"},
        // ggml aborts on a file type it does not know.
        BadFile{"unknown_file_type", [] { return with_parameter(10, 4); }, "(file type 4)"},
        BadFile{"text_and_audio_width_differ", [] { return with_parameter(6, 128); },
                "not a whisper model"},
        BadFile{"huge_vocabulary", [] { return with_parameter(0, 2'000'000'000); },
                "not a whisper model"},
        BadFile{"heads_not_dividing_the_width", [] { return with_parameter(3, 3); },
                "not a whisper model"},
        BadFile{"layer_count_not_matching_the_weights", [] { return with_parameter(4, 2); },
                "incomplete"},
        BadFile{"renamed_weight",
                [] {
                  std::string bytes = good();
                  // Changing one letter keeps the length and all later offsets, so the unknown
                  // weight name is the one thing wrong with the file.
                  const std::size_t at = bytes.find("decoder.ln.bias");
                  bytes[at] = 'x';
                  return bytes;
                },
                "damaged"},
        BadFile{"mel_filters_not_matching_the_mels",
                [] {
                  std::string bytes = good();
                  // Offset 48 is the first value after the header, the number of mels in the
                  // filter table. It must agree with the number of mels in the parameters.
                  put_int32(bytes, 48, 81);
                  return bytes;
                },
                "damaged"}),
    [](const auto& info) { return info.param.name; });

// An empty size_name means that the model matches none of the known sizes.
struct GoodFile {
  std::string file;
  bool multilingual;
  std::string size_name;
};

class ModelFileCheckAccepts : public testing::TestWithParam<GoodFile> {};

TEST_P(ModelFileCheckAccepts, AndTellsWhatTheModelIs) {
  const fs::path file = kModels / GetParam().file;
  const auto facts = check_model_file(file);
  // Stops here on a refusal, since the checks below read the facts.
  ASSERT_TRUE(facts.has_value()) << facts.error();
  EXPECT_EQ(facts->multilingual, GetParam().multilingual);
  EXPECT_EQ(facts->size_name, GetParam().size_name);
  EXPECT_EQ(facts->bytes, fs::file_size(file));
}

INSTANTIATE_TEST_SUITE_P(Files, ModelFileCheckAccepts,
                         testing::Values(GoodFile{"english-script.bin", false, ""},
                                         GoodFile{"multilingual-tiny-q5.bin", true, "tiny"},
                                         GoodFile{"english-f16.bin", false, ""},
                                         GoodFile{"english-f32.bin", false, ""}),
                         [](const auto& info) {
                           // Test names may not contain dashes or dots: multilingual-tiny-q5.bin
                           // becomes multilingual_tiny_q5.
                           std::string name = info.param.file.substr(0, info.param.file.find('.'));
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// A file that cannot be opened has its own sentence, apart from those for bad content.
TEST(ModelFileCheck, AMissingFileCannotBeRead) {
  const auto facts = check_model_file(fs::path(testing::TempDir()) / "no-such-model.bin");
  ASSERT_FALSE(facts.has_value());
  EXPECT_EQ(facts.error(), "The model file cannot be read.");
}

}  // namespace
