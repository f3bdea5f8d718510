#include "client/DownloadLaunch.h"

#include "client/HandlerIni.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"

namespace {

// The folder rules still read the list as the windows are handed it.
void fillStringList(const TFileList& files, TStringList& list)
{
    for (TFileItem* item : files)
        list.AddObject(item->Title, item);
}

} // namespace

TDownloadLaunch PrepareDownload(const TDownloadRequest& request)
{
    TDownloadLaunch launch;
    launch.Folder = EnterDownloadFolder(request.RememberedFolder);
    TStringList files;
    fillStringList(request.Program->FileList(), files);
    launch.WebWindow = UsesWebDownload(files, request.HttpTicked);
    launch.Inputs.Program = request.Program;
    launch.Inputs.UserName = request.Program->CodigoN;
    launch.Inputs.ReportHttp = request.ReportHttp;
    launch.Inputs.SerialNumber = request.DemoMode ? std::string() : request.SerialNumber;
    return launch;
}

TDownloadOffer OfferAfterDownload(const TDownloadLaunch& launch, const TDownloadRunEnd& end)
{
    const TFileList files = launch.Inputs.Program->FileList();
    TDownloadOffer offer;
    TStringList list;
    fillStringList(files, list);
    offer.Path = FileToOffer(list, end.Directory, end.Completed, end.LastFileVerified);
    if (offer.Path.empty())
        return offer;
    const TFileItem& last = *files.back();
    offer.Question = "La descarga del fichero " + DisplayText(last.FileName) + " se ha realizado con éxito\r\n" +
                     "¿ Desea abrir este archivo ahora mismo ?" + "\r\n";
    offer.Parameter = LaunchParameter(last.FileName, launch.Folder.LaunchBase);
    offer.FolderToRemember = ExtractFilePath(offer.Path);
    return offer;
}
