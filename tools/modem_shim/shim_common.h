/* Helpers shared by the parts of the modem shim: the next definition of an intercepted function, and
 * the log. */
#pragma once

/* The definition that an intercepted function stands in front of (dlsym RTLD_NEXT), as a function
 * pointer: fn is the address of a function-pointer variable, filled on first use. */
void shim_next(const char* name, void* fn, unsigned long size);

/* Appends one log line for device fd: "<prefix><mono> <real> pid=<pid> <device> <what> <detail>".
 * Bypasses the intercepted open and close, so it is safe to call from inside them. */
void shim_log(const char* prefix, int fd, const char* what, const char* detail);

/* Whether NIMBRA_MODEM_TRACE asks for every intercepted call to be logged. */
int shim_tracing(void);
