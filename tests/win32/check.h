// A small check macro for the backend tests (GoogleTest is not available to the cross build): a failed
// check prints where and what, the run goes on, and the program's exit code counts the failures.
#pragma once

#include <cstdio>

namespace check {

void Fail(const char* file, int line, const char* what);
int Failures();
// Runs one group of related cases, printing its name and outcome.
void Group(const char* name, void (*body)());

}  // namespace check

#define CHECK(condition)                                             \
  do {                                                               \
    if (!(condition)) ::check::Fail(__FILE__, __LINE__, #condition); \
  } while (0)

#define CHECK_EQ(actual, expected)                                                                  \
  do {                                                                                              \
    const auto check_actual_ = (actual);                                                            \
    const auto check_expected_ = (expected);                                                        \
    if (!(check_actual_ == check_expected_)) {                                                      \
      char check_text_[256];                                                                        \
      std::snprintf(check_text_, sizeof check_text_, "%s == %s (got %lld, expected %lld)", #actual, \
                    #expected, static_cast<long long>(check_actual_),                               \
                    static_cast<long long>(check_expected_));                                       \
      ::check::Fail(__FILE__, __LINE__, check_text_);                                               \
    }                                                                                               \
  } while (0)
