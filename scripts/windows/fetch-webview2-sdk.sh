#!/usr/bin/env bash
# fetch-webview2-sdk.sh <folder> <version>: restores the Microsoft.Web.WebView2 package of that
# version into <folder> with the .NET SDK's dotnet client, as a project restores it: a throw-away
# project in a temporary folder, removed afterwards. The package holds WebView2.h and the loader
# DLL; <folder> keeps, of it, the licence, the notices, the header folder and the x64 loader
# (build/native/include, build/native/x64), and is made only once the restore is complete.
set -euo pipefail
folder=$1 version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The client's first-run notes, telemetry and caches stay in the temporary folder: nothing in the
# user's home but the package folder asked for.
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
export DOTNET_CLI_HOME=$work/home NUGET_PACKAGES=$work/packages
export NUGET_HTTP_CACHE_PATH=$work/http-cache NUGET_PLUGINS_CACHE_PATH=$work/plugins-cache

mkdir -p "$work/project"
# Only the version asked for: "[v]" in NuGet's notation.
cat >"$work/project/fetch.csproj" <<PROJECT
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>net$(dotnet --version | cut -d. -f1).0</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageDownload Include="Microsoft.Web.WebView2" Version="[$version]" />
  </ItemGroup>
</Project>
PROJECT
dotnet restore "$work/project/fetch.csproj" --packages "$work/packages" --verbosity quiet >&2

restored=$work/packages/microsoft.web.webview2/$version
for file in build/native/include/WebView2.h build/native/x64/WebView2Loader.dll; do
  [ -f "$restored/$file" ] || { echo "the restored package has no $file" >&2; exit 1; }
done
mkdir -p "$(dirname "$folder")"
rm -rf "$folder.partial"
mkdir -p "$folder.partial/build/native"
cp "$restored/LICENSE.txt" "$restored/NOTICE.txt" "$folder.partial/"
cp -r "$restored/build/native/include" "$restored/build/native/x64" "$folder.partial/build/native/"
mv "$folder.partial" "$folder"
