#pragma once

#include "core/identity.h"

namespace sonorix::core {

// What the program knows about itself before it runs.
struct Identity {
  const char* product_name;
  const char* version;
  const char* identifier;  // names the per-user data folder, the desktop entry and the icon
  const char* comment;     // the desktop entry's one-line description
};

inline constexpr Identity kIdentity{identity::kProductName, identity::kVersion, identity::kAppId,
                                    identity::kComment};

// The one window: overlay, settings window and first-run wizard at once.
struct WindowDefinition {
  const char* label;
  const char* title;
  const char* page;  // URL path of the embedded entry page
  int width;         // logical pixels
  int height;
  bool resizable;
  bool decorated;
  bool transparent;
  bool visible;
  bool focused;
  bool always_on_top;
};

inline constexpr WindowDefinition kMainWindow{
    .label = "main",
    .title = "Sonorix",
    .page = "/index.html",
    .width = 400,
    .height = 95,
    .resizable = false,
    .decorated = false,
    .transparent = true,
    .visible = true,
    .focused = false,  // the overlay never takes the focus, on start included
    .always_on_top = false,
};

// The origin the embedded pages are served from.
inline constexpr const char* kAppScheme = "sonorix";
inline constexpr const char* kAppOrigin = "sonorix://localhost";

}  // namespace sonorix::core
