// The routine that hands the module record to the host; the platform's load-time initialiser table runs it.
#pragma once

extern "C" void register_addon_module();
