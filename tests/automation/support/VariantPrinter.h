#pragma once
// Variants in test messages: kind number and value.
#include "platform/automation/Variant.h"

#include <ostream>

void PrintTo(const Variant& value, std::ostream* os);
