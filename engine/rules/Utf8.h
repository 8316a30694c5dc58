// A character as UTF-8, for the rules that write a separator into a text or
// look for one in it, and for the channels above them.
#pragma once

#include "platform/text/Utf8Text.h"

namespace vemra::rules {

using text::Utf8;

}  // namespace vemra::rules
