#pragma once
// Marks for texts the catalogue translates: `_("...")` translates at the place it stands;
// `N_("...")` only marks a text that is translated later where it is shown (a table's row);
// `NP_(singular, plural)` marks a pair for a later ngettext.
#include "app/i18n.h"

#ifndef _
#define _(s) ::zov::tr(s)
#endif
#ifndef N_
#define N_(s) s
#endif
#ifndef NP_
#define NP_(s, p) s, p
#endif
