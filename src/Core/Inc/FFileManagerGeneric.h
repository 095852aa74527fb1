// The part of a file manager that needs only the file manager's own operations: deleting a
// folder tree through listing, Delete and the plain DeleteDirectory of the derived manager.
#pragma once

#include "VoFile.h"
#include "VoOutputDevice.h"

class FFileManagerGeneric : public FFileManager
{
public:
    // Only the tree form lives here: files first, then sub-folders, then the folder itself;
    // the first failure stops the deletion with 0.
    UBOOL DeleteDirectory(const char* Path, UBOOL RequireExists, UBOOL Tree) override
    {
        if (!Tree)
            appFailAssert("Tree", "FFileManagerGeneric", __LINE__);
        if (!*Path)
            return 0;
        const FString Folder(Path);
        const FString Wildcard = Folder.JoinPath("*");
        const TArray<FString> Files = FindFiles(*Wildcard, 1, 0);
        for (int32_t i = 0; i < Files.Num(); i++)
            if (!Delete(*Folder.JoinPath(Files(i)), 1, 1))
                return 0;
        const TArray<FString> Folders = FindFiles(*Wildcard, 0, 1);
        for (int32_t i = 0; i < Folders.Num(); i++)
            if (!DeleteDirectory(*Folder.JoinPath(Folders(i)), 1, 1))
                return 0;
        return DeleteDirectory(Path, RequireExists, 0);
    }
};
