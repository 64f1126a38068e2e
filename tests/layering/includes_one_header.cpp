// SPDX-License-Identifier: GPL-3.0-or-later
// A source of one layer that includes one header, the one its build names: a header of a layer
// it may use must compile, one of a layer it may not use must be refused.
#include ZENDRIX_INCLUDED_HEADER
