#pragma once

// The mini-COM layer is its own shared library, so that BSTR allocation and the table of
// loaded component libraries are one instance for the command and for every component it
// loads with dlopen.
#define SCRIVLA_COM_API __attribute__((visibility("default")))
