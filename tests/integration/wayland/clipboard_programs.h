#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonorix::platform::wl::testing {

struct ProgramRun {
  int exit_code;
  std::string output;
  bool operator==(const ProgramRun&) const = default;
};

// Runs wl-paste with `args` and collects what it prints.
ProgramRun wl_paste(const std::vector<std::string>& args);
// `wl-paste -n`: the clipboard's text as another program gets it; empty when it holds none.
std::string pasted_text();
// Copies `content` with wl-copy, which keeps serving it in the background until another owner
// takes over. Returns wl-copy's exit code.
int wl_copy(std::string_view content, const std::vector<std::string>& args = {});

}  // namespace sonorix::platform::wl::testing
