/*
 * Turns a type's runtime name into a short readable one, falling back to the raw name when
 * demangling fails.
 */
#include "core/LazySingleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace lumora::detail {

std::string SingletonObjectName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Drop namespaces, but not those inside template arguments.
  const size_t open = name.find('<');
  // Searches backwards from the first "<": "a::Box<b::C>" gives "Box<b::C>". Without a "<", `open`
  // is npos and the whole name is searched.
  const size_t colon = name.rfind("::", open);
  if (colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

}  // namespace lumora::detail
