#pragma once
// Connection-string values: a value holding ';', '{' or '}' is written in braces with
// every '}' doubled, so it can neither end its attribute early nor add another one.
#include <string>

std::string OdbcAttributeValue(const std::string& value);
