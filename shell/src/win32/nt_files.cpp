/*
 * Opens single entries relative to a folder handle through NtCreateFile and turns Windows failures
 * into Error values with an errno. An open first checks the name, then builds the object name and
 * attributes, then calls the system. NTSTATUS and Win32 codes each have their own table; a code
 * missing from it keeps the system's message and gets EIO. Callers tell cases such as a missing
 * entry apart by errno, so both tables must agree on what a cause is called.
 */
#include "shell/win32/nt_files.hpp"

// winternl.h declares NtCreateFile and its structures; ntdll exports them.
#include <winternl.h>

#include <cerrno>

#include "shell/core/system_error.hpp"
#include "shell/platform/file_names.hpp"
#include "shell/win32/utf16.hpp"

namespace shell::win32 {

namespace {

// NTSTATUS values (ntstatus.h clashes with winnt.h's own few).
constexpr LONG kObjectNameInvalid = static_cast<LONG>(0xC0000033);
constexpr LONG kObjectNameNotFound = static_cast<LONG>(0xC0000034);
constexpr LONG kObjectNameCollision = static_cast<LONG>(0xC0000035);
constexpr LONG kObjectPathNotFound = static_cast<LONG>(0xC000003A);
constexpr LONG kNoSuchFile = static_cast<LONG>(0xC000000F);
constexpr LONG kDeletePending = static_cast<LONG>(0xC0000056);
constexpr LONG kAccessDenied = static_cast<LONG>(0xC0000022);
constexpr LONG kSharingViolation = static_cast<LONG>(0xC0000043);
constexpr LONG kCannotDelete = static_cast<LONG>(0xC0000121);
constexpr LONG kFileIsADirectory = static_cast<LONG>(0xC00000BA);
constexpr LONG kNotADirectory = static_cast<LONG>(0xC0000103);
constexpr LONG kDirectoryNotEmpty = static_cast<LONG>(0xC0000101);
constexpr LONG kDiskFull = static_cast<LONG>(0xC000007F);
constexpr LONG kStoppedOnSymlink = static_cast<LONG>(0x8000002D);
constexpr LONG kReparsePointNotResolved = static_cast<LONG>(0xC0000280);
constexpr LONG kNameTooLong = static_cast<LONG>(0xC0000106);

// 0 stands for "no errno fits" and sends fail_status to the system's own message.
int errno_of_status(LONG status) {
  switch (status) {
    case kObjectNameNotFound:
    case kObjectPathNotFound:
    case kNoSuchFile:
    // An entry marked for deletion but still held open by someone counts as already gone.
    case kDeletePending: return ENOENT;
    case kObjectNameCollision: return EEXIST;
    case kAccessDenied:
    // A file that another program holds without sharing looks to callers like a lack of rights.
    case kSharingViolation:
    case kCannotDelete: return EACCES;
    case kFileIsADirectory: return EISDIR;
    case kNotADirectory: return ENOTDIR;
    case kDirectoryNotEmpty: return ENOTEMPTY;
    case kDiskFull: return ENOSPC;
    case kStoppedOnSymlink:
    case kReparsePointNotResolved: return ELOOP;
    case kObjectNameInvalid: return EINVAL;
    case kNameTooLong: return ENAMETOOLONG;
    default: return 0;
  }
}

// Keeps to the choices of errno_of_status: a missing file is ENOENT whichever API reported it, and
// 0 again means that no errno fits.
int errno_of_win32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    default: return 0;
  }
}

// The C library's text where it has one of its own.
Error fail_errno(int errnum) {
  // The C run time has no text for ELOOP.
  if (errnum == ELOOP) return Error{"Too many levels of symbolic links (os error 114)", ELOOP};
  return fail_system(errnum);
}

std::string system_message(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? to_utf8(std::wstring_view(text, length)) : "";
  // Freed only after the conversion, which reads from it; it stays null when the system allocated
  // nothing.
  if (text != nullptr) LocalFree(text);
  // The final full stop goes too, because the code follows on the same line: "Access is denied."
  // with code 5 becomes "Access is denied (os error 5)".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  if (message.empty()) message = "Windows error";
  return message + " (os error " + std::to_string(error) + ")";
}

}  // namespace

Error fail_status(LONG status) {
  if (int errnum = errno_of_status(status); errnum != 0) return fail_errno(errnum);
  // The system's message table is keyed by Win32 codes, so the status is translated first, and the
  // number in the text is the translated one.
  return Error{system_message(RtlNtStatusToDosError(status)), EIO};
}

Error fail_win32(DWORD error) {
  if (int errnum = errno_of_win32(error); errnum != 0) return fail_errno(errnum);
  return Error{system_message(error), EIO};
}

// The same ELOOP that the tables give for link failures, so one test covers both.
Error fail_reparse_point() { return fail_errno(ELOOP); }

// Accepts one level only: a separator would lead through further folders, and a colon would name
// an alternate data stream.
Result<std::wstring> entry_name(const std::string& name) {
  // The explicit length 4 keeps the NUL in the set; without it the view would end before the NUL,
  // and a name containing one would pass.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("\\/:\0", 4)) != std::string::npos)
    return fail_errno(EINVAL);
  // Measured in UTF-16 units, not in the bytes of the UTF-8 name.
  if (file_name_length(name) > kFileNameMaxLength) return fail_errno(ENAMETOOLONG);
  return to_utf16(name);
}

// The object name `wide` below `root`; both must outlive the attributes.
struct RelativeName {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;

  RelativeName(HANDLE root, std::wstring& wide) {
    name.Buffer = wide.data();
    // The field has 16 bits and counts bytes, so it can hold at most 32767 characters; the length
    // check in entry_name has to stay within that.
    name.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    name.MaximumLength = name.Length;
    // With `root` set, the name is resolved from that handle and not from any path.
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, root, nullptr);
  }
  // A copy's `attributes` would still point at the `name` of the original.
  RelativeName(const RelativeName&) = delete;
  RelativeName& operator=(const RelativeName&) = delete;
};

Result<UniqueHandle> open_entry(HANDLE root, const std::string& name, const OpenRequest& request) {
  auto wide = entry_name(name);
  SHELL_RETURN_IF_FAILED(wide);
  // A named local, since NtCreateFile reads through pointers into it and into `wide`; both must
  // live until the call returns.
  RelativeName relative(root, *wide);
  OBJECT_ATTRIBUTES& attributes = relative.attributes;
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  // The synchronous option requires SYNCHRONIZE in the access mask, which is why the call adds it
  // to whatever was requested. Unless following is asked for, a link is opened as itself.
  const ULONG options = request.options | FILE_SYNCHRONOUS_IO_NONALERT |
                        (request.follow ? 0 : FILE_OPEN_REPARSE_POINT);
  const NTSTATUS status =
      NtCreateFile(&handle, request.access | SYNCHRONIZE, &attributes, &io, nullptr,
                   FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   request.disposition, options, nullptr, 0);
  // `handle` is only taken into ownership after this test, as it holds nothing to close on
  // failure.
  if (!NT_SUCCESS(status)) return fail_status(status);
  return UniqueHandle(handle);
}

// Asks the open handle, not a name, so the answer holds for the object opened even if its name now
// leads elsewhere.
Result<DWORD> attributes_of(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info))
    return fail_win32(GetLastError());
  return info.FileAttributes;
}

}  // namespace shell::win32
