#pragma once

#include "core/proofread/Analyser.h"

// The analyser on MeCab is a module of its own, so that only a run that proofreads loads the
// library and its dictionary code. Its entry point, by this name: an analyser, or null with
// the reason in `problem`.
using OpenAnalyser = Proofread::Analyser* (*)(QString* problem);
extern "C" Proofread::Analyser* kumorial_open_analyser(QString* problem);
