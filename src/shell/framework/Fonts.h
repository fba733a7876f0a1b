#pragma once

class QString;

// The Windows face names the settings and dialogs use, mapped onto fonts this desktop has.
// The names themselves stay as stored; only what draws them changes.
void registerFontSubstitutes();

// Whether this desktop has a font that goes by `face` under any of its names.
bool fontInstalled(const QString& face);

// The family that draws `face`: the face itself where this desktop has it, otherwise the
// first of its substitutes that it has, otherwise the face (and Qt's own fallback).
QString installedFamily(const QString& face);
