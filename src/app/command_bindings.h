#pragma once

#include "core/command_catalog.h"

namespace sonorix::app {

// Binds the body of every command that the features provide: the one place that knows them all.
// A run driven by the test automation may point the Groq and OpenAI rows at servers on the
// loopback interface (SONORIX_TEST_GROQ_API_BASE, SONORIX_TEST_OPENAI_API_BASE); any other run
// ignores them; such a run may also replace the model catalogue by one on a local server
// (SONORIX_TEST_MODEL_CATALOGUE).
void bind_all_commands(core::CommandCatalog& catalog, bool automation = false);

}  // namespace sonorix::app
