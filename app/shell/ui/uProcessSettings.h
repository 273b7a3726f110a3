#pragma once
// Settings of the whole process, applied once at start-up before any form opens: Brazilian
// number and date conversions whatever the system locale, and the hint timings.

constexpr int HintPause = 500;       // ms before a hint shows
constexpr int HintHidePause = 10000; // ms a hint stays

void ApplyProcessSettings();
