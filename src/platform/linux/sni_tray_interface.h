/*
 * Holds the D-Bus names, paths and interface description that the tray item and its watcher have
 * to agree on. These strings are the contract with other processes, so a change here has to keep
 * to the StatusNotifierItem protocol.
 */
#pragma once

namespace sonorix::platform::linux_tray {

inline constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// The registration call sends just the bus name, so hosts look for the item at this conventional
// path.
inline constexpr const char* kItemPath = "/StatusNotifierItem";
// Serves as both the watched bus name and the interface name of the registration call.
inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// The menu server exports its menu here and the Menu property hands out the same path, so hosts
// find the menu through the item.
inline constexpr const char* kMenuPath = "/MenuBar";

// Parsed at run time by publish(), which registers the first interface of the node. A property
// added here also needs a branch in on_get_property that returns the declared type.
inline constexpr const char* kItemIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

}  // namespace sonorix::platform::linux_tray
