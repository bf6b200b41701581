// The few POSIX calls the portable tests make, for the Windows build: there they are the C
// runtime's own (_putenv_s, _mktemp_s, _mkdir). Nothing on Linux.
#pragma once

#ifdef _WIN32
#include <direct.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

inline char* mkdtemp(char* pattern) {
  if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0) return nullptr;
  if (_mkdir(pattern) != 0) return nullptr;
  return pattern;
}
#endif
