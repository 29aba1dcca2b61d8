/*
 * Checks how a page's call to the host is named and which calls get through. A string is split
 * into facility and operation, and HostOperations compares that pair with the granted ones before
 * it runs the handler added for the facility. The last test asks the permission table directly,
 * without a handler.
 */
#include "host/host_operations.h"

#include <gtest/gtest.h>

#include "core/permissions.h"

namespace sonorix::host {
namespace {

TEST(HostOperationName, ParsesPluginFacilityAndOperation) {
  auto name = parse_host_operation("plugin:window|set_size");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->facility, "window");
  EXPECT_EQ(name->operation, "set_size");
  // The bad names lack the prefix, the bar, or the text on one side of the bar.
  for (const char* bad :
       {"greet", "plugin:window", "plugin:|set_size", "plugin:window|", "window|x"})
    EXPECT_FALSE(parse_host_operation(bad).has_value()) << bad;
}

TEST(HostOperations, RefusesWhatIsNotGrantedWithoutRunningIt) {
  HostOperations operations;
  int calls = 0;
  // The handler accepts whatever operation reaches it, so a refusal has to come from
  // HostOperations, and the counter shows whether the handler ran.
  operations.add("window", [&](std::string_view, const Json&) -> core::CommandResult {
    ++calls;
    return Json(true);
  });
  for (const char* refused :
       {"close", "destroy", "set_decorations", "set_position", "create", "set_always_on_bottom"}) {
    auto result = operations.call({"window", refused}, Json::object());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), std::string("window.") + refused + " not allowed");
  }
  // These facilities have no handler here, so the checks look at the refusal alone and not at its
  // text.
  EXPECT_FALSE(operations.call({"global-shortcut", "unregister"}, Json::object()).has_value());
  EXPECT_FALSE(operations.call({"webview", "create_webview_window"}, Json::object()).has_value());
  EXPECT_FALSE(operations.call({"process", "restart"}, Json::object()).has_value());
  EXPECT_EQ(calls, 0);

  // A granted operation on the same handler proves that the zero above was not caused by a handler
  // that cannot be reached.
  EXPECT_EQ(operations.call({"window", "set_size"}, Json::object()), Json(true));
  EXPECT_EQ(calls, 1);
}

TEST(Permissions, GrantTheOperationsThePageUses) {
  const std::pair<const char*, const char*> granted[] = {
      {"window", "set_size"},          {"window", "center"},     {"window", "start_dragging"},
      {"window", "set_focus"},         {"store", "save"},        {"store", "get"},
      {"autostart", "enable"},         {"autostart", "disable"}, {"opener", "open_url"},
      {"opener", "open_log_folder"},   {"event", "listen"},      {"event", "emit_to"},
      {"global-shortcut", "register"}, {"process", "exit"},
  };
  for (const auto& [facility, operation] : granted)
    EXPECT_TRUE(core::is_host_operation_granted(facility, operation))
        << facility << "." << operation;
}

}  // namespace
}  // namespace sonorix::host
