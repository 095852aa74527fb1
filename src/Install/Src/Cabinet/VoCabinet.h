// Cabinet access: the files inside the disc's InstallShield cabinets.
//
// A cabinet set is a header file ("data1.hdr") with the volumes ("data1.cab" ...) that belong
// to it, all in the root of the install source. The cabinet library unshield reads them, but
// never through the platform's file system: it is given the installer's own file access
// (VoCabinetIo.h), so every file it opens or lists comes from the install source, whatever its
// kind, and the one file it writes is the sink of the install run. Whether an extraction
// succeeded is the library's verdict, size and MD5 check included.
//
// Cabinets are outside input: the headers are checked before the library reads them
// (VoCabinetHeader.h), and a group's file range is walked only as far as the set's file count
// reaches, whatever the header claims. A set is used by one thread; its `Files` stay
// valid until `Close`.
#pragma once

#include "Sources/VoInstallSource.h"

#include <libunshield.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Takes the next bytes of the file being installed; false stops the producer.
using FInstallSink = std::function<bool(const uint8_t* Bytes, uint64_t Count)>;

// One extractable file of a set.
struct FCabinetFile
{
    std::string Path; // group, directory parts when there are any, file name; joined with "/"
    uint64_t Size = 0; // expanded
    int Index = 0;     // the library's file index
};

struct FCabinetIoContext;

class FCabinetSet
{
public:
    FCabinetSet();
    ~FCabinetSet();
    FCabinetSet(const FCabinetSet&) = delete;
    FCabinetSet& operator=(const FCabinetSet&) = delete;

    // Opens the set whose header is HeaderName in the source's root and lists its files; on
    // failure ErrorText says so. The source must outlive the set's use.
    bool Open(FInstallSource& Source, const std::string& HeaderName, std::string& ErrorText);

    // Extracts one file into the sink; true only when the whole file was extracted, checked
    // and taken by the sink.
    bool Save(const FCabinetFile& File, const FInstallSink& Sink);

    // Releases the set; safe to call whether it was opened or not.
    void Close();

    // The set's files in group order, each group's files in index order.
    const std::vector<FCabinetFile>& Files() const { return CabinetFiles; }

private:
    Unshield* Handle = nullptr;
    std::unique_ptr<FCabinetIoContext> Context; // its own allocation: the library keeps its address
    std::vector<FCabinetFile> CabinetFiles;

    void ListGroup(const UnshieldFileGroup& Group, int FileCount);
    void AddFile(const char* GroupName, int Index);
};

// A name the library asks for, as a source path: backslashes become "/", leading "./" go, and
// "." is the root.
std::string NormaliseCabinetPath(std::string_view Name);
