#pragma once

#include "app/desktop_session.h"

namespace sonorix::app {

// Reads the session from the environment and, in a Wayland session, the compositor's offers.
SessionFacts read_session_facts();

}  // namespace sonorix::app
