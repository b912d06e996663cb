// The `code` of every script error the module makes, in one table; callers switch on them, so they never
// change once published (docs/reference.md lists them). A value thrown by the host callback gets none.
#pragma once

namespace common::failure_code {

constexpr char wrong_argument_count[] = "ADDON_WRONG_ARGUMENT_COUNT";
constexpr char wrong_arguments[] = "ADDON_WRONG_ARGUMENTS";
// A failed host call, by its status: a value of the wrong type, an invalid argument, anything else.
constexpr char wrong_value_type[] = "ADDON_WRONG_VALUE_TYPE";
constexpr char invalid_argument[] = "ADDON_INVALID_ARGUMENT";
constexpr char host_call_failed[] = "ADDON_HOST_CALL_FAILED";
constexpr char invalid_payload[] = "ADDON_INVALID_PAYLOAD";
constexpr char no_callback[] = "ADDON_NO_CALLBACK";
constexpr char inflate[] = "ADDON_INFLATE";
constexpr char result_too_long[] = "ADDON_RESULT_TOO_LONG";
constexpr char out_of_memory[] = "ADDON_OUT_OF_MEMORY";
constexpr char archive_unreadable[] = "ADDON_ARCHIVE_UNREADABLE";
constexpr char device_path[] = "ADDON_DEVICE_PATH";
// A destination that is there and no folder (a file, or a link to one), or one that cannot be made.
constexpr char destination_not_folder[] = "ADDON_DESTINATION_NOT_FOLDER";
constexpr char destination_unmade[] = "ADDON_DESTINATION_UNMADE";
constexpr char path_conversion[] = "ADDON_PATH_CONVERSION";
constexpr char directory_unreadable[] = "ADDON_DIRECTORY_UNREADABLE";
constexpr char entry_unreadable[] = "ADDON_ENTRY_UNREADABLE";
// The check at an entry's end failed: most often a wrong password, else damaged data.
constexpr char entry_check[] = "ADDON_ENTRY_CHECK";
// An encrypted entry's check byte refuses the password, at opening, before any of its data is read.
constexpr char wrong_password[] = "ADDON_WRONG_PASSWORD";
constexpr char entry_overlap[] = "ADDON_ENTRY_OVERLAP";
constexpr char write_failed[] = "ADDON_WRITE_FAILED";
// read(): no entry of that name, a folder entry, a name that extraction refuses to write, an entry whose
// declared size passes the caller's bound.
constexpr char entry_not_found[] = "ADDON_ENTRY_NOT_FOUND";
constexpr char entry_is_folder[] = "ADDON_ENTRY_IS_FOLDER";
constexpr char entry_name_refused[] = "ADDON_ENTRY_NAME_REFUSED";
constexpr char entry_too_big[] = "ADDON_ENTRY_TOO_BIG";
// A Promise-returning call whose work could not start: the system gave the module no thread to run it on.
constexpr char no_thread[] = "ADDON_NO_THREAD";
// A failure the module does not expect to reach script (a broken invariant), still coded.
constexpr char internal[] = "ADDON_INTERNAL";

}  // namespace common::failure_code
