// The translucent sprite's copy (a 32-bit alpha source drawn under
// transparency in mode 0, without bright or blend graph) sixteen texels a
// step in 256-bit registers, for processors that run AVX2. It gives the
// bytes of the SSE2 form (AlphaCopy32 in texel_rules_sse2.h); every build
// keeps that form for other processors and for the last texels of a row.
#ifndef OMBREL_SOFTWARE_RENDERER_ALPHA_COPY_AVX2_H
#define OMBREL_SOFTWARE_RENDERER_ALPHA_COPY_AVX2_H

#include <stdint.h>

// Whether the processor has AVX2 and the system keeps its registers across
// thread switches; asked once.
bool ProcessorRunsAvx2();

// Draws the first n - n % 16 texels from sp over the pixels at dp and
// returns how many it drew. Only for a processor that runs AVX2.
int32_t DrawAlphaCopyAvx2(const uint8_t* sp, uint8_t* dp, int32_t n);

#endif
