#pragma once

#include <QString>

// The folder that receives the downloaded image, under the shared temporary folder. Another user
// may have made that path before us (a folder to read from, a link to somewhere we would write):
// only a real folder that belongs to the effective user is used, and it is made private (0700).
// Once it is ours and private, nobody else can rename or replace it in a sticky temporary folder.
namespace PrivateFolder {

// Creates the folder (one level, mode 0700) or takes the one there when it is acceptable.
// Empty on refusal: a symbolic link, not a folder, another owner, or a failure to create it.
QString prepare(const QString& path);

} // namespace PrivateFolder
