/*
 * Builds the live page as one HTML string and supplies the script, style sheet and icon it links
 * to. Html parses the status JSON, has Rows walk it recursively into table rows, and puts these
 * into a fixed page beside the picture's time. Script repeats that flattening in the browser, so
 * the two walks must stay in step, and it finds the elements to update by the ids that Html
 * writes. Nothing here keeps state between calls.
 */
#include "serve/LivePage.h"

#include "serve/LiveHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace stillwave::live_page {

namespace {

using live_http::HtmlEscaped;

// Rows takes objects and arrays apart before it calls this, so only single values arrive. True
// becomes "yes" and 640 becomes "640"; the result is not yet escaped.
std::string ValueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? "yes" : "no";
    case QJsonValue::Double:
        return QString::number(value.toDouble()).toStdString();
    case QJsonValue::String:
        return value.toString().toStdString();
    default:
        return {};
    }
}

// One row per value, named by its path; the script builds the same rows from the same JSON.
void Rows(const QJsonValue& value, const std::string& path, std::string& out)
{
    // QJsonObject iterates in key order, and the script sorts its keys to match. At the top the
    // path is empty, so a key stands without a leading dot; an empty object adds no row.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            Rows(it.value(), path.empty() ? it.key().toStdString()
                                          : path + "." + it.key().toStdString(), out);
        return;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // Elements are counted from 1 in the path: {"a":[true,false]} gives the rows "a.1" yes and
        // "a.2" no.
        for (qsizetype i = 0; i < array.size(); ++i)
            Rows(array[i], path + "." + std::to_string(i + 1), out);
        return;
    }
    out += "<tr><th>" + HtmlEscaped(path) + "</th><td>" + HtmlEscaped(ValueText(value)) +
           "</td></tr>\n";
}

}  // namespace

std::string Html(const std::string& statusJson, std::time_t taken)
{
    std::string rows;
    // Text that does not parse, or whose top level is not an object, yields an empty object here,
    // so the page still comes out, with an empty table.
    Rows(QJsonDocument::fromJson(QByteArray::fromStdString(statusJson)).object(), {}, rows);
    // The script later overwrites this text with the snapshot's Last-Modified header, which the
    // server also makes with HttpDate, so its form does not change.
    const std::string time = taken ? live_http::HttpDate(taken) : std::string("no picture yet");
    // The links are relative, so they follow whatever host and scheme the page was opened with.
    // The rows go in as they are because Rows has escaped them already; escaping them again would
    // show the tags as text.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Orvello Stillwave live view</title>\n"
           "<link rel=\"icon\" href=\"favicon.svg\" type=\"image/svg+xml\">\n"
           "<link rel=\"stylesheet\" href=\"live.css\">\n"
           "<script src=\"live.js\" defer></script>\n</head>\n<body>\n"
           "<h1>Live view</h1>\n"
           "<p><img id=\"webcam\" src=\"stream.mjpg\" alt=\"The live picture\"></p>\n"
           "<p>Picture of <time id=\"taken\">" + HtmlEscaped(time) + "</time> &middot; "
           "<a href=\"snapshot.jpg\">current picture</a> &middot; "
           "<a href=\"status.json\">status</a></p>\n"
           "<table id=\"status\">\n" + rows + "</table>\n"
           "<noscript><p>The status is as of this page's loading.</p></noscript>\n"
           "</body>\n</html>\n";
}

const char* Script()
{
    // The new table body is filled first and swapped in whole, so a failed status fetch leaves the
    // old rows standing. Values are set as textContent and need no escaping. A snapshot answer
    // that is not ok leaves the shown time alone.
    return R"(// Keeps the status table and the picture's time fresh.
'use strict';
function rows(value, path, out) {
  if (value !== null && typeof value === 'object') {
    const keys = Array.isArray(value) ? value.map((_, i) => i) : Object.keys(value).sort();
    for (const key of keys) {
      const name = Array.isArray(value) ? String(key + 1) : key;
      rows(value[key], path ? path + '.' + name : name, out);
    }
    return out;
  }
  out.push([path, typeof value === 'boolean' ? (value ? 'yes' : 'no') : String(value)]);
  return out;
}
async function refresh() {
  try {
    const reply = await fetch('status.json', {cache: 'no-store', credentials: 'same-origin'});
    if (!reply.ok) return;
    const table = document.getElementById('status');
    const body = document.createElement('tbody');
    for (const [name, text] of rows(await reply.json(), '', [])) {
      const row = body.insertRow();
      const th = document.createElement('th');
      th.textContent = name;
      row.appendChild(th);
      row.insertCell().textContent = text;
    }
    table.replaceChildren(body);
    const head = await fetch('snapshot.jpg', {method: 'HEAD', cache: 'no-store',
                                              credentials: 'same-origin'});
    const modified = head.ok && head.headers.get('Last-Modified');
    if (modified) document.getElementById('taken').textContent = modified;
  } catch (error) {
    // The server went away for a while: the next round tries again.
  }
}
setInterval(refresh, 2000);
refresh();
)";
}

const char* Style()
{
    // The text is a literal that lasts as long as the program, so callers neither copy nor free
    // it.
    return "body{font-family:sans-serif;margin:1em;background:#f4f4f4;color:#222}"
           "img{max-width:100%;height:auto;background:#000}"
           "table{border-collapse:collapse}th,td{padding:2px 8px;text-align:left;"
           "border-bottom:1px solid #ccc}th{font-weight:normal;color:#555}\n";
}

const char* Icon()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
           "<rect x=\"1\" y=\"4\" width=\"14\" height=\"10\" rx=\"2\" fill=\"#2a5d8f\"/>"
           "<circle cx=\"8\" cy=\"9\" r=\"3\" fill=\"#fff\"/>"
           "<circle cx=\"12\" cy=\"3\" r=\"2\" fill=\"#d33\"/></svg>\n";
}

}  // namespace stillwave::live_page
