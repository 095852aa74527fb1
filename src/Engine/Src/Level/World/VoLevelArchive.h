// The array form of the level's records in packages, shared by the level and its dialog engine.
//
// A package is outside input: every count read is checked against the bytes left in the
// export before anything is allocated, so a damaged count is a load error naming the level,
// never a huge allocation or a read past the data.
#pragma once

#include "VoArchive.h"
#include "VoClass.h"
#include "VoObjBas.h"
#include "VoOutputDevice.h"
#include "VoTemplate.h"

// Throws the load error when Count records of at least ShortestRecord bytes each cannot fit
// the bytes left.
inline void CheckLoadedCount(FArchive& Ar, int32_t Count, int32_t ShortestRecord, const UObject* Owner,
                             const char* What)
{
    if (!Ar.IsLoadedCountSound(Count, ShortestRecord))
        appThrowf("%s holds %i %s, more than its data", Owner->GetPathText(), Count, What);
}

// The sizes to the memory counters, the count as a packed index, then each record through
// SerializeRecord(Ar, Record). Loading empties the array, reserves the count and appends fresh
// records one by one.
template<class T, class TSerializeRecord>
void SerializeRecords(FArchive& Ar, TArray<T>& Records, int32_t ShortestRecord, const UObject* Owner,
                      const char* What, TSerializeRecord&& SerializeRecord)
{
    Records.CountBytes(Ar);
    int32_t Count = Records.Num();
    Ar.SerializePackedIndex(Count);
    if (Ar.IsLoading())
    {
        CheckLoadedCount(Ar, Count, ShortestRecord, Owner, What);
        Records.Empty(Count);
        for (int32_t i = 0; i < Count; i++)
            SerializeRecord(Ar, *new (Records) T());
        return;
    }
    for (int32_t i = 0; i < Records.Num(); i++)
        SerializeRecord(Ar, Records(i));
}

// An object reference through the archive's object operator. A loaded reference to an object
// of another class is a load error: native code would take it for a T.
template<class T> FArchive& SerializeReference(FArchive& Ar, T*& Object, const UObject* Owner)
{
    Ar << reinterpret_cast<UObject*&>(Object);
    if (Ar.IsLoading() && Object && !Object->IsA(T::StaticClass()))
        appThrowf("%s names %s where a %s belongs", Owner->GetPathText(), Object->GetPathText(),
                  T::StaticClass()->GetName());
    return Ar;
}
