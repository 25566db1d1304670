// glfx 1
// The minimap in pixels: the map (tex1) on the first coordinates, which
// move and turn with the car, framed by the two masks (tex0, tex2) on the
// second coordinates, which cover the quad once. The map and the first
// mask are seen magnified, so their level 0 alone is filtered (mip levels
// would give the same pixels at twice the cost to a software rasteriser).
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;
texture tex0, tex1, tex2;

technique Map
{
    pass P0
    {
        Lighting = false;
        FogEnable = false;
        ZEnable = false; ZWriteEnable = false;
        CullMode = None;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        Texture[0] = <tex1>;
        TexCoordIndex[0] = 0;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        AddressU[0] = Clamp; AddressV[0] = Clamp;
        MinFilter[0] = Linear; MagFilter[0] = Linear; MipFilter[0] = None;
        Texture[1] = <tex0>;
        TexCoordIndex[1] = 1;
        ColorOp[1] = Modulate; ColorArg1[1] = Texture; ColorArg2[1] = Current;
        AlphaOp[1] = Modulate; AlphaArg1[1] = Texture; AlphaArg2[1] = Current;
        AddressU[1] = Clamp; AddressV[1] = Clamp;
        MinFilter[1] = Linear; MagFilter[1] = Linear; MipFilter[1] = None;
        Texture[2] = <tex2>;
        TexCoordIndex[2] = 1;
        ColorOp[2] = Modulate; ColorArg1[2] = Texture; ColorArg2[2] = Current;
        AlphaOp[2] = Modulate; AlphaArg1[2] = Texture; AlphaArg2[2] = Current;
    }
}
