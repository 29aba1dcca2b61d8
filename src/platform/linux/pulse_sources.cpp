/*
 * Asks the server about its sources and returns the answers as plain values. Both queries hold the
 * main loop lock, pass a SourceReplies on their own stack to libpulse and let finish wait;
 * on_source fills it from the loop's thread meanwhile.
 */
#include "platform/linux/pulse_sources.h"

namespace sonorix::platform::linux_pulse {
namespace {

// Copies the strings, because libpulse's info is valid only during the callback.
SourceInfo to_source_info(const pa_source_info& info) {
  SourceInfo source;
  source.name = info.name != nullptr ? info.name : "";
  if (info.description != nullptr) source.description = info.description;
  source.sample_spec = info.sample_spec;
  source.channel_map = info.channel_map;
  source.is_monitor = info.monitor_of_sink != PA_INVALID_INDEX;
  // A source that lists no formats counts as PCM; otherwise one PCM entry is enough, so a list of
  // one compressed and one PCM format passes.
  bool any_pcm = info.n_formats == 0;
  for (std::uint8_t i = 0; i < info.n_formats; ++i)
    if (pa_format_info_is_pcm(info.formats[i])) any_pcm = true;
  source.delivers_pcm = any_pcm && pa_sample_spec_valid(&info.sample_spec);
  return source;
}

// Collects the replies of a source info request until its end (or its error).
struct SourceReplies {
  pa_threaded_mainloop* mainloop;
  std::vector<SourceInfo> sources;
  std::optional<std::string> error;

  // Called once per source with eol 0, then a last time without info: eol above 0 marks the end,
  // below 0 an error.
  static void on_source(pa_context* context, const pa_source_info* info, int eol, void* self) {
    auto* replies = static_cast<SourceReplies*>(self);
    if (eol < 0) replies->error = pa_strerror(pa_context_errno(context));
    if (info != nullptr) replies->sources.push_back(to_source_info(*info));
    if (eol != 0) signal_mainloop(replies->mainloop);
  }
};

std::expected<std::vector<SourceInfo>, std::string> finish(PulseConnection& connection,
                                                           pa_operation* operation,
                                                           SourceReplies& replies) {
  // A request that was never made or was cancelled fails here; one the server answered with an
  // error fails on the next line.
  if (!connection.wait_for(operation)) return std::unexpected(connection.last_error());
  if (replies.error) return std::unexpected(*replies.error);
  return std::move(replies.sources);
}

}  // namespace

std::expected<std::vector<SourceInfo>, std::string> list_sources(PulseConnection& connection) {
  MainloopLock lock(connection.mainloop());
  // Must outlive the request, which holds its address; finish returns only after the operation has
  // ended.
  SourceReplies replies{connection.mainloop(), {}, {}};
  return finish(
      connection,
      pa_context_get_source_info_list(connection.context(), SourceReplies::on_source, &replies),
      replies);
}

std::expected<SourceInfo, std::string> source_by_name(PulseConnection& connection,
                                                      const std::string& name) {
  MainloopLock lock(connection.mainloop());
  SourceReplies replies{connection.mainloop(), {}, {}};
  auto sources = finish(connection,
                        pa_context_get_source_info_by_name(connection.context(), name.c_str(),
                                                           SourceReplies::on_source, &replies),
                        replies);
  if (!sources) return std::unexpected(sources.error());
  // A reply that ends without a source or an error becomes "no such entity", so front() is never
  // called on an empty list.
  if (sources->empty()) return std::unexpected(pa_strerror(PA_ERR_NOENTITY));
  return std::move(sources->front());
}

}  // namespace sonorix::platform::linux_pulse
