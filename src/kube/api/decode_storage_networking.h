#pragma once
// The decoders of ingresses, volume attachments, persistent volumes and their claims.
#include "kube/api/object_decoder.h"
#include "kube/api/objects.h"

namespace kube {

ORVASSE_OBJECT_DECODER(Ingress, "Ingress", "v1.Ingress");
ORVASSE_OBJECT_DECODER(VolumeAttachment, "VolumeAttachment", "v1.VolumeAttachment");
ORVASSE_OBJECT_DECODER(PersistentVolume, "PersistentVolume", "v1.PersistentVolume");
ORVASSE_OBJECT_DECODER(PersistentVolumeClaim, "PersistentVolumeClaim", "v1.PersistentVolumeClaim");

}  // namespace kube
