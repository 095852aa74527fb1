// Runs a check under each vector form of the light routines that this processor has, from the
// scalar one to its widest, so that every form is held to the same answers.
#pragma once

#include <gtest/gtest.h>

#include "Light/VoLight.h"

template <class F> void ForEachLightVectorForm(F&& Check)
{
    const ELightVectors Widest = WidestLightVectors();
    for (const ELightVectors Form : {ELightVectors::None, ELightVectors::Avx2, ELightVectors::Avx512})
    {
        if (Form > Widest)
            break;
        GLightVectors = Form;
        SCOPED_TRACE(testing::Message() << "vector form " << static_cast<int>(Form));
        Check();
    }
    GLightVectors = Widest;
}
