// The install source over a folder: the disc's drive, or a copy of the disc's files.
//
// No index is kept: every lookup resolves its path anew against the folder. A component is
// taken as spelled when something of that exact name exists, else the first entry of the
// folder listing that matches it without regard to case. Each open file has a stream of its
// own, so files need no lock.
#pragma once

#include "VoInstallSource.h"

class FDirectorySource : public FInstallSource
{
public:
    explicit FDirectorySource(std::filesystem::path InRoot);

    bool ListFiles(const std::string& Path, std::vector<FSourceEntry>& Entries) override;
    std::unique_ptr<FSourceFile> OpenFile(const std::string& Path) override;
    std::string Describe() const override;

    // The native path that a source path names; false when a component can't be found.
    bool Resolve(const std::string& RelativePath, std::filesystem::path& Result) const;

    class FDiskFile;

private:
    std::filesystem::path Root;
};
