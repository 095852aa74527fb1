#include "VoLocalizeSeam.h"

namespace
{
char Language[64] = "int";
}

const char* Seam::GetLanguage()
{
    return Language;
}

void Seam::SetLanguage(const char* LangExt)
{
    appStrncpy(Language, LangExt, sizeof(Language));
}

// Made on first use, so that its strings go back to the allocator before it is shut down.
Seam::FPackageSearchSettings& Seam::PackageSearchSettings()
{
    static FPackageSearchSettings Settings;
    return Settings;
}
