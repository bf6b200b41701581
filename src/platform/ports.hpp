// The interfaces the app's logic is written against. Each has a Linux implementation under
// platform/linux and a scriptable fake in the tests.
#pragma once

#include "platform/event_source.hpp"
#include "platform/login_item.hpp"
#include "platform/shell.hpp"
#include "platform/single_instance.hpp"
#include "platform/system_facts.hpp"
#include "platform/tray.hpp"
#include "platform/types.hpp"
