// Section hooks around the animation library's records.
//
// Every archive form of the library opens a section named after the type it writes and
// closes it afterwards. No archive of the system stores either, so sections add no bytes; the
// names exist for archives that want to follow the structure of a stream.
#pragma once

#include "VoArchive.h"
#include "Y3DString.h"

// What the archive forms need to know of an element type: its section name and the fewest
// bytes one element can take in a stream (which bounds what a stored count may claim).
template<class T> struct TY3DArchiveTraits
{
    static constexpr const char* SectionName = T::SectionName;
    static constexpr int32_t MinArchiveBytes = T::MinArchiveBytes;
};
template<> struct TY3DArchiveTraits<int32_t>
{
    static constexpr const char* SectionName = "int";
    static constexpr int32_t MinArchiveBytes = 4;
};
template<> struct TY3DArchiveTraits<float>
{
    static constexpr const char* SectionName = "float";
    static constexpr int32_t MinArchiveBytes = 4;
};

// The section name of a type. Made at first use and kept for the life of the process:
// sections open once per element, and a name made each time would cost an allocation each.
template<class T> const Y3DSTRING& Y3DSectionNameOf()
{
    static const Y3DSTRING* const Name = new Y3DSTRING(TY3DArchiveTraits<T>::SectionName);
    return *Name;
}

// Opens a section for its lifetime.
class FY3DSection
{
public:
    FY3DSection(FArchive& InAr, const Y3DSTRING& Name) : Ar(InAr) { Ar.BeginSection(Name); }
    ~FY3DSection() { Ar.EndSection(); }
    FY3DSection(const FY3DSection&) = delete;
    FY3DSection& operator=(const FY3DSection&) = delete;

private:
    FArchive& Ar;
};
