// The atomic file writer on Windows; PosixAtomicFile.cpp is its POSIX twin.

#include <string>

#include "AtomicFile.h"
#include "Texts.h"
#include "Win32Files.h"

namespace telikon {
namespace {

// As on POSIX: only the start of the target's name goes into the temporary name, and two saves
// of one file at once take different names.
constexpr std::size_t kTemporaryStemLength = 64;
constexpr int kTemporaryNameAttempts = 100;

WriteStatus Failure(const std::string& what, DWORD error) {
    const bool denied = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
    return {denied ? WriteError::AccessDenied : WriteError::Failed,
            what + ": " + Win32ErrorText(error)};
}

// Creates a fresh file beside `target`: CREATE_NEW never opens an existing name or follows a
// link. Not shared, so nobody else writes into it before the rename.
HANDLE CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& created) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(L".");
    const std::wstring start = L"." + target.filename().wstring().substr(0, kTemporaryStemLength) +
                               L".telikon-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        created = folder / (start + std::to_wstring(attempt) + L".tmp");
        HANDLE handle = CreateFileW(created.wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return handle;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool WriteFully(HANDLE file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() - done);
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) {
            return false;
        }
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

WriteStatus WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes) {
    if (path.empty() || !path.has_filename()) {
        return {WriteError::BadTarget, Tr("no file name given")};
    }
    if (IsDeviceName(path)) {
        return {WriteError::BadTarget, Tr("is not a regular file")};
    }
    const std::wstring target = path.wstring();
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return {WriteError::BadTarget, Tr("is a directory")};
        }
        // A link or junction: Windows would let the rename replace it, but where it points is
        // not ours to decide, and a link may need rights to recreate that the user lacks.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return {WriteError::BadTarget, Tr("is a link, not a regular file")};
        }
        // The rename would replace a file the user marked read-only; that protection stands.
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return {WriteError::AccessDenied, Tr("may not be written: the file is read-only")};
        }
    } else if (const DWORD error = GetLastError();
               error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return Failure(Tr("cannot examine the file"), error);
    }

    std::filesystem::path temporary;
    FileHandle file(CreateTemporaryBeside(path, temporary));
    if (!file.valid()) {
        return Failure(Tr("cannot create a file in its folder"), GetLastError());
    }
    const auto fail = [&temporary, &file](const std::string& what) {
        const DWORD error = GetLastError();
        file.Close();
        DeleteFileW(temporary.wstring().c_str());
        return Failure(what, error);
    };
    if (!WriteFully(file.get(), bytes)) {
        return fail(Tr("cannot write"));
    }
    if (!FlushFileBuffers(file.get())) {
        return fail(Tr("cannot flush to disk"));
    }
    if (!file.Close()) {
        return fail(Tr("cannot close"));
    }
    // Write-through: the call returns once the rename is on the disk, which POSIX gets from
    // flushing the folder.
    if (!MoveFileExW(temporary.wstring().c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return fail(Tr("cannot replace the file"));
    }
    return {};
}

}  // namespace telikon
