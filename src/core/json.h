#pragma once

#include <nlohmann/json.hpp>

namespace sonorix {
using Json = nlohmann::json;
}
