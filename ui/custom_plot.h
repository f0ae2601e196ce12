// SPDX-License-Identifier: GPL-3.0-or-later
// Includes QCustomPlot. Two template functions of its header iterate with Qt's
// foreach keyword, which the project's strict Qt settings switch off; for
// them, and only while the header is read, foreach is a range-based for.
#pragma once

#ifndef foreach
#define foreach(declaration, container) for (declaration : container)
#include <qcustomplot.h>
#undef foreach
#else
#include <qcustomplot.h>
#endif
