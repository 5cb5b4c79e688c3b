#pragma once
// The program's binding to libTavrinDLL.so. Each script-side name is an
// rt::ExtFunction typed by its export's declaration in api/<family>.h and
// bound to that export by name when the library loads. Each family lists its
// names in app/ext/<family>.hpp and .cpp; together they are the whole table
// (rt::extension_functions()).
#include "rt/extension.hpp"

// Declares, and defines, the script-side function bound to an export.
#define TAVRIN_EXT_DECLARE(script_name, export_name) extern ::rt::ExtFunction<decltype(::export_name)> script_name
#define TAVRIN_EXT_BIND(script_name, export_name) \
  ::rt::ExtFunction<decltype(::export_name)> script_name { #script_name, #export_name }
