// The texts the administrator leaves in the database for users, and their
// cutting into numbered rows of at most 450 bytes.
#pragma once
#include <cstddef>
#include <string>

constexpr size_t BC_TEXT_PART_BYTES = 450;
constexpr char BC_FIELD_SEPARATOR = char(0xFE);

// "Kiv Admin", three separators, the e-mail (none when null), a separator,
// the kind character and a separator: the sender fields every text opens with.
std::string AdminSenderFields(const char* email, char kind);
// The sender fields, then the text.
std::string BuildOfflineStoredText(const char* email, const char* text);
// The sender fields, then subject, body, link and button text apart by separators.
std::string BuildServerStoredText(const char* email, char kind, const char* subject, const char* body, const char* link,
                                  const char* buttonText);

// Parts of a text of that length, its NUL counted: a length that is an exact
// multiple of 450 ends with an empty part.
int CountTextParts(size_t length);
// Part index (from 0): at most 450 bytes from byte 450 * index.
std::string TextPart(const std::string& text, int index);
