// The damage or healing number of a combatant: up to eight digits that hop
// once above it together and vanish after 50 frames.
#ifndef MOONLITCAIRN_CNUMBERANIMATION_H
#define MOONLITCAIRN_CNUMBERANIMATION_H

#include <stdint.h>

#include "CDrawable.h"
#include "Ombrel.h"

constexpr int kNumberMaxDigits = 8;
constexpr int kNumberFrames = 50;

class CNumberAnimation : public CDrawable {
 public:
  CNumberAnimation();
  ~CNumberAnimation() override;

  int32_t baseX = 0;
  int32_t baseY = 0;
  ColorCode colour = 0;
  int32_t digitCount = 0;
  int32_t digits[kNumberMaxDigits] = {};
  int32_t digitX[kNumberMaxDigits] = {};
  int32_t digitY[kNumberMaxDigits] = {};
  int32_t framesLeft = 0;

  // Shows value (0 or more) with its first digit at (x, y).
  void Start(int x, int y, int value, ColorCode numberColour);
  // Hides the number once no frames are left; otherwise places the digits
  // on the hop and counts one frame.
  void Update() override;
  void Draw() override;
  void Release() override;
  bool IsVisible() const { return visible != 0; }
};

// Colours of damage and healing numbers.
inline ColorCode DamageNumberColour(int value) {
  return value >= 0 ? ComposeColorCode(255, 255, 255) : ComposeColorCode(96, 255, 96);
}

// How many characters "%d" writes for value, at most 8 counted.
int NumberDigitCount(int value);

// How far above its base the number stands with frames left: a half sine of
// 20 pixels over the first 30 frames, then at rest.
int NumberHopHeight(int framesLeft);

#endif
