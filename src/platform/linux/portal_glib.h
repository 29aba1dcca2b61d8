#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/linux/sni_gobject_ptr.h"

// GLib owners for the desktop portal clients.
namespace sonorix::platform::portal {

using linux_tray::GErrorPtr;
using linux_tray::GObjectPtr;
using linux_tray::GVariantPtr;

// The error's message without the D-Bus error name GDBus puts in front of it.
inline std::string error_text(GError* error) {
  if (error == nullptr) return "unknown error";
  g_dbus_error_strip_remote_error(error);
  return error->message;
}

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

// Owns a string GLib allocated.
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct MainContextUnref {
  void operator()(GMainContext* context) const {
    if (context != nullptr) g_main_context_unref(context);
  }
};

// Owns one reference of a main context.
using MainContextPtr = std::unique_ptr<GMainContext, MainContextUnref>;

struct SourceDestroy {
  void operator()(GSource* source) const {
    if (source == nullptr) return;
    g_source_destroy(source);
    g_source_unref(source);
  }
};

// Owns one reference of a source and takes it off its main context when dropped.
using SourcePtr = std::unique_ptr<GSource, SourceDestroy>;

// Makes a main context the calling thread's default for as long as it lives: D-Bus replies and
// signals asked for meanwhile are dispatched there.
class ThreadDefaultContext {
 public:
  explicit ThreadDefaultContext(GMainContext* context) : context_(context) {
    g_main_context_push_thread_default(context_);
  }
  ~ThreadDefaultContext() { g_main_context_pop_thread_default(context_); }
  ThreadDefaultContext(const ThreadDefaultContext&) = delete;
  ThreadDefaultContext& operator=(const ThreadDefaultContext&) = delete;

 private:
  GMainContext* context_;
};

// Runs the callbacks that are due on a main context, without waiting for more.
inline void run_pending(GMainContext* context) {
  while (g_main_context_iteration(context, FALSE)) {
  }
}

// Runs what is pending on a main context when dropped. Callbacks of subscriptions dropped
// before are skipped then, and their pending calls no longer keep the context alive.
class ContextDrain {
 public:
  explicit ContextDrain(GMainContext* context) : context_(context) {}
  ~ContextDrain() { run_pending(context_); }
  ContextDrain(const ContextDrain&) = delete;
  ContextDrain& operator=(const ContextDrain&) = delete;

 private:
  GMainContext* context_;
};

// One D-Bus signal subscription, dropped with its owner. The callback runs on the main context
// that was the thread's default when subscribing. `arg0`, when given, is the first argument the
// signal must carry.
class SignalSubscription {
 public:
  SignalSubscription() = default;
  SignalSubscription(GDBusConnection* bus, const char* sender, const char* interface,
                     const char* member, const char* path, const char* arg0,
                     GDBusSignalCallback callback, gpointer user_data)
      : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
        id_(g_dbus_connection_signal_subscribe(bus, sender, interface, member, path, arg0,
                                               G_DBUS_SIGNAL_FLAGS_NONE, callback, user_data,
                                               nullptr)) {}
  ~SignalSubscription() { reset(); }
  SignalSubscription(SignalSubscription&& other) noexcept
      : bus_(std::move(other.bus_)), id_(std::exchange(other.id_, 0)) {}
  SignalSubscription& operator=(SignalSubscription&& other) noexcept {
    if (this != &other) {
      reset();
      bus_ = std::move(other.bus_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }

  void reset() {
    if (id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), id_);
    id_ = 0;
    bus_.reset();
  }

 private:
  GObjectPtr<GDBusConnection> bus_;
  guint id_ = 0;
};

}  // namespace sonorix::platform::portal
