/*
 * Checks how errno values become Status values and how a Status becomes text, taking the C
 * library's strerror as the measure of the text.
 */
#include "platform/error.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace scrivla::platform {
namespace {

// EACCES and EPERM share one status, so a status does not lead back to a single errno. An errno of
// 0 gives ERROR_INVALID_DATA and not success.
TEST(StatusFromErrno, MapsTheErrorsCallersTellApart) {
  struct Row {
    int error_number;
    Status status;
  } rows[] = {
      {ENOENT, ERROR_FILE_NOT_FOUND},    {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},      {ENOSPC, ERROR_DISK_FULL},
      {EAGAIN, ERROR_SHARING_VIOLATION}, {0, ERROR_INVALID_DATA},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error_number);
    EXPECT_EQ(StatusFromErrno(row.error_number), row.status);
  }
}

TEST(FormatSystemMessage, GivesTheSystemTextAndNamesUnknownNumbers) {
  // The C library's own texts, wherever a status stands for an errno.
  EXPECT_EQ(FormatSystemMessage(ERROR_FILE_NOT_FOUND), std::strerror(ENOENT));
  EXPECT_EQ(FormatSystemMessage(ERROR_ACCESS_DENIED), std::strerror(EACCES));
  EXPECT_EQ(FormatSystemMessage(ERROR_WRITE_PROTECT), std::strerror(EROFS));
  EXPECT_EQ(FormatSystemMessage(ERROR_DISK_FULL), std::strerror(ENOSPC));
  // Only the number is looked for; the wording around it is free to change.
  EXPECT_NE(FormatSystemMessage(4242).find("4242"), std::string::npos);
}

}  // namespace
}  // namespace scrivla::platform
