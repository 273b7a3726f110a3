/*
 * Supplies the editors' fill and border colours as fixed constants, with no setting behind them.
 */
#pragma once
// The editors' colours.

#include "Tarvik.Config.Interfaces.h"

class TUIConfig : public Tarvik::IUIConfig {
public:
    // The same white as CorPreenchimento, so the disabled and plain states differ by border:
    // 0xA3A3A3 against 0x3399FF.
    Tarvik::TRgbColor CorDesabilitado() const override { return 0xFFFFFF; }
    Tarvik::TRgbColor CorBordaDesabilitado() const override { return 0xA3A3A3; }
    Tarvik::TRgbColor CorBordaHabilitado() const override { return 0x8282FF; }
    Tarvik::TRgbColor CorPreenchimentoFocused() const override { return 0xFFFFD9; }
    Tarvik::TRgbColor CorBordaFocused() const override { return 0xE8A930; }
    Tarvik::TRgbColor CorPreenchimento() const override { return 0xFFFFFF; }
    Tarvik::TRgbColor CorBorda() const override { return 0x3399FF; }
};
