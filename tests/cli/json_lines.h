/*
 * Turns the text printed by a --json run into JSON objects, one per line. It also offers two small
 * helpers: one picks the lines whose "event" field has a given value, the other reads a string
 * field.
 */
#pragma once
// Reads what --json printed: every line must be one JSON object.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>
#include <string>
#include <vector>

namespace vmtest {

inline std::vector<QJsonObject> JsonLines(const std::string& text) {
  std::vector<QJsonObject> objects;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    // A line that is empty, not JSON, or JSON but not an object fails the running test without
    // stopping it. Such a line is left out, so later checks see fewer objects.
    if (!doc.isObject()) {
      ADD_FAILURE() << "not a JSON object (" << error.errorString().toStdString() << "): " << line;
      continue;
    }
    objects.push_back(doc.object());
  }
  return objects;
}

// The lines whose "event" is `event`.
inline std::vector<QJsonObject> Events(const std::vector<QJsonObject>& lines, const char* event) {
  std::vector<QJsonObject> found;
  for (const QJsonObject& line : lines)
    if (line.value("event").toString() == QLatin1String(event)) found.push_back(line);
  return found;
}

// A missing key or a value that is not a string gives an empty string, because
// QJsonValue::toString returns one for those.
inline std::string Text(const QJsonObject& object, const char* key) {
  return object.value(key).toString().toStdString();
}

}  // namespace vmtest
