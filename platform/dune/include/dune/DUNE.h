// The platform library for IMC links: message classes, packets and the stream parser, sockets,
// polling and byte buffers. Including it makes the namespaces usable as IMC::, Network::, IO::
// and Utils::.
#pragma once

#include "dune/IMC/CRC16.h"
#include "dune/IMC/Definitions.h"
#include "dune/IMC/Factory.h"
#include "dune/IMC/Packet.h"
#include "dune/IMC/Parser.h"
#include "dune/IO/Poll.h"
#include "dune/Network/Address.h"
#include "dune/Network/TCPSocket.h"
#include "dune/Network/UDPSocket.h"
#include "dune/Utils/ByteBuffer.h"

namespace IMC = DUNE::IMC;
namespace Network = DUNE::Network;
namespace IO = DUNE::IO;
namespace Utils = DUNE::Utils;
