// The directory search's query, built from the terms of a 1480 body: one
// condition per term on a column of kivusers_tb, joined by "and" and "or"
// in order, every value a bound parameter and never part of the text.
#pragma once
#include "SearchTerms.h"

class BCServerPacketBuffer;

// Reads the terms from the body's position to its end. 1 with the query;
// 0 with the reason when the body holds no term, a term is cut short, a
// join, column or operator code is unknown, a number is not one, or the
// text would not fit its limit.
int BuildSearchQuery(BCServerPacketBuffer& body, BCSearchQuery* query, const char** reason);
