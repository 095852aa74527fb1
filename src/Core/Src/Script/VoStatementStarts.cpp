// Where verified code may resume: the statements the verifier walked, kept per structure by
// its object index, so that a saved state frame's code position can be checked against the
// walk without walking the code again for every object that stands in the same state.
#include <vector>

#include "VoBytecodeVerify.h"
#include "VoText.h"

namespace
{
struct FStatementStarts
{
    const UStruct* Struct = nullptr;
    int32_t Size = 0;
    uint32_t Crc = 0; // of the code walked: a structure whose code changed since is walked again
    std::vector<bool> Starts;
};

std::vector<FStatementStarts> GStatementStarts;

uint32_t CodeCrc(const UStruct* Struct)
{
    return appMemCrc(Struct->Script.GetData(), Struct->Script.Num(), 0);
}

const FStatementStarts* RecordOf(const UStruct* Struct)
{
    const auto Index = static_cast<size_t>(Struct->GetIndex());
    if (Index >= GStatementStarts.size())
        return nullptr;
    const FStatementStarts& Record = GStatementStarts[Index];
    const bool Current =
        Record.Struct == Struct && Record.Size == Struct->Script.Num() && Record.Crc == CodeCrc(Struct);
    return Current ? &Record : nullptr;
}
}

void RecordStatementStarts(UStruct* Struct, const std::vector<bool>& Starts)
{
    if (Struct->GetIndex() < 0)
        return;
    const auto Index = static_cast<size_t>(Struct->GetIndex());
    if (Index >= GStatementStarts.size())
        GStatementStarts.resize(Index + 1);
    GStatementStarts[Index] = {Struct, Struct->Script.Num(), CodeCrc(Struct), Starts};
}

bool StartsVerifiedStatement(UStruct* Struct, int32_t Offset)
{
    if (Offset < 0 || Offset >= Struct->Script.Num())
        return false;
    const FStatementStarts* Record = RecordOf(Struct);
    if (!Record)
    {
        FString Reason;
        int32_t At = 0;
        if (!VerifyBytecode(Struct, Reason, At))
            return false;
        Record = RecordOf(Struct);
    }
    return Record && Record->Starts[static_cast<size_t>(Offset)];
}
